/*
 * Saves the picture on screen as an image file in two steps joined by a callback. start() takes
 * the frame and scales it before the dialog opens, so the file shows the moment of the click
 * however long the user takes to choose a name. The dialog's answer then leads to save(), or to
 * nothing when cancelled.
 */
#include "session/screencapture.h"

#include "session/streamcontroller.h"
#include "session/videoview.h"
#include "widgets/katoast.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr int kToastSeconds = 3;
const QString kDefaultSuffix = QStringLiteral("jpg");

// path itself when it has a suffix; otherwise path + ".jpg", numbered until no file has the name.
QString withFreeSuffix(const QString& path)
{
    if (!QFileInfo(path).suffix().isEmpty()) {
        return path;
    }
    QString candidate = path + QLatin1Char('.') + kDefaultSuffix;
    // Counting starts at 2 because the plain name is the first: with shot.jpg and shot (2).jpg
    // present, shot gives shot (3).jpg.
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = QStringLiteral("%1 (%2).%3").arg(path).arg(n).arg(kDefaultSuffix);
    }
    return candidate;
}

} // namespace

ScreenCapture::ScreenCapture(QWidget* window, VideoView* view, StreamController* controller, QObject* parent)
    : QObject(parent), m_window(window), m_view(view), m_controller(controller)
{
}

QString ScreenCapture::proposedName(const QDateTime& when)
{
    return tr("Screenshot %1").arg(when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))) + QLatin1Char('.') +
           kDefaultSuffix;
}

QString ScreenCapture::proposedPath(const QDateTime& when)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return folder + QDir::separator() + proposedName(when);
}

QFileDialog* ScreenCapture::askSavePath(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, tr("Save File"),
                                   proposedPath(QDateTime::currentDateTime()), tr("Image(*.jpg *.png)"));
    // Closing deletes the dialog, which resets m_dialog and lets start() open the next one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(kDefaultSuffix);
    // finished() comes for accepting and cancelling alike, so chosen also hears of a cancel, as an
    // empty path.
    connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        const QString path = result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
        chosen(path.isEmpty() ? path : withFreeSuffix(path));
    });
    dialog->open();
    return dialog;
}

QImage ScreenCapture::atStreamSize(const QImage& frame, const QSize& stream)
{
    if (frame.isNull() || !stream.isValid()) {
        return frame;
    }
    // With a 1080x2400 stream, a 1200x540 frame is wider than high, so the target is 2400x1080; a
    // square frame counts as portrait.
    const bool turned = frame.width() > frame.height();
    const QSize target = turned ? stream.transposed() : stream;
    if (target == frame.size()) {
        return frame;
    }
    return frame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ScreenCapture::start()
{
    if (m_dialog || !m_view) {
        return;
    }
    // Without a controller the size is QSize(), which is invalid, so the frame keeps its own size.
    const QImage picture =
        atStreamSize(m_view->lastFrame(), m_controller ? m_controller->videoSize() : QSize());
    if (picture.isNull()) {
        (new KaToast(m_window))->showMessage(tr("The screenshot could not be saved"), kToastSeconds);
        return;
    }
    // The dialog belongs to the window, not to this object, so its answer could come after this
    // object is gone.
    QPointer<ScreenCapture> self(this);
    m_dialog = askSavePath(m_window, [self, picture](const QString& path) {
        if (self && !path.isEmpty()) {
            self->save(picture, path);
        }
    });
}

bool ScreenCapture::save(const QImage& picture, const QString& path)
{
    // An unknown suffix makes QImage::save() fail just as an unwritable file does.
    const bool saved = !picture.isNull() && picture.save(path);
    const QString text = saved ? tr("Screenshot saved: %1").arg(QDir::toNativeSeparators(path))
                               : tr("The screenshot could not be saved");
    (new KaToast(m_window))->showMessage(text, kToastSeconds);
    return saved;
}
