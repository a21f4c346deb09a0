#include "group/subcontrolpage.h"

#include "group/batchprocessthread.h"
#include "group/grouplogging.h"
#include "group/removedevicedialog.h"
#include "group/subcontroller.h"
#include "net/httphelper.h"
#include "session/streamcontroller.h"
#include "widgets/kacombobox.h"
#include "widgets/katoast.h"
#include "widgets/languagefollower.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kToastSeconds = 3;

const char* const kPageButtonStyle =
    "QPushButton { background-color: white; color: black; border: none; border-radius: 2px; }";
// selectPage swaps this style with kPageButtonStyle, so at most one page button carries it.
const char* const kCurrentPageButtonStyle = "QPushButton { background-color: rgba(255, 155, 122, 1); color: "
                                            "white; border: none; border-radius: 2px; }";
const char* const kArrowButtonStyle =
    "QPushButton { background-color: white; border: none; border-radius: 2px; }";
const char* const kScrollStyle =
    "QScrollArea, QScrollArea > QWidget > QWidget { background-color: rgba(141, 141, 141, 1); border: none; }"
    "QScrollBar:vertical { width: 6px; background: rgba(141, 141, 141, 1); margin: 0px; }"
    "QScrollBar::handle:vertical { background: rgba(200, 200, 200, 1); border-radius: 3px; min-height: 20px; "
    "}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

} // namespace

SubControlPage::SubControlPage(QWidget* parent) : QWidget(parent) {}

// Leaving the worker to the child cleanup in ~QWidget would not guarantee that it ends before the
// tiles. Deleting null is fine for a page that was never filled.
SubControlPage::~SubControlPage()
{
    // The worker must be joined while every tile it may call still exists.
    delete m_worker;
    // From here on enqueue sees no worker and drops its input.
    m_worker = nullptr;
}

// Integer division rounded up: 0 tiles give 0 pages, 49 give 97 / 49 = 1 and 50 give 98 / 49 = 2.
int SubControlPage::pagesFor(int tiles)
{
    return (tiles + kTilesPerPage - 1) / kTilesPerPage;
}

void SubControlPage::setControlledDevices(const QList<StreamingData>& records)
{
    for (const StreamingData& record : records) {
        auto* tile = new SubController(this);
        // The factory has to be in place before setStreamingData, which already starts the stream.
        if (m_factory) {
            tile->streamController()->setDataSourceFactory(m_factory);
        }
        tile->setStreamingData(record);
        m_tiles.append(tile);
        connect(this, &SubControlPage::sigResizeSubContoller, tile, &SubController::onResizeSubController);
        connect(tile, &SubController::setAsMainController, this, &SubControlPage::onSetAsMainController);
        connect(tile, &SubController::restartController, this, &SubControlPage::onRestartController);
        connect(tile, &SubController::removeController, this, &SubControlPage::onRemoveController);
        connect(tile, &SubController::openSingleController, this, &SubControlPage::onOpenSingleController);
    }
    if (!m_worker) {
        m_worker = new BatchProcessThread(this);
    }
    // The worker gets its tiles before its thread starts, so it does not begin with an empty list.
    m_worker->setControllers(m_tiles);
    m_worker->start(QThread::InheritPriority);
    // initUi creates one button per page, so the count must be known before it runs.
    m_pageCount = pagesFor(m_tiles.size());
    initUi();
}

void SubControlPage::initUi()
{
    if (m_scrollArea) {
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setStyleSheet(QLatin1String(kScrollStyle));
    m_content = new QWidget(m_scrollArea);
    m_scrollArea->setWidget(m_content);
    m_scrollArea->setWidgetResizable(true);
    layout->addWidget(m_scrollArea);
    // Tiles scrolled out of view pause like those on other pages; what brings them into view
    // (scrolling, a resize, a new layout) moves the scroll bar's value or range.
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);
    m_pauseTimer->setInterval(0);
    connect(m_pauseTimer, &QTimer::timeout, this, &SubControlPage::applyPauses);
    QScrollBar* scrollBar = m_scrollArea->verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, &SubControlPage::schedulePauses);
    connect(scrollBar, &QScrollBar::rangeChanged, this, &SubControlPage::schedulePauses);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pageBar"));
    bar->setFixedHeight(35);
    bar->setStyleSheet(QStringLiteral(
        "#pageBar { background-color: rgba(68, 68, 68, 1); border-bottom-right-radius: 8px; }"));
    m_barLayout = new QHBoxLayout(bar);
    m_barLayout->setSpacing(8);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->addStretch();
    m_totalLabel = new QLabel(bar);
    m_totalLabel->setStyleSheet(QStringLiteral("color: rgba(217, 108, 108, 1);"));
    m_barLayout->addWidget(m_totalLabel);
    m_barLayout->addSpacing(2);
    m_pageSize = new KaComboBox(bar);
    m_pageSize->setFixedSize(100, 25);
    m_pageSize->addItem(tr("50/page"));
    m_barLayout->addWidget(m_pageSize);
    m_barLayout->addSpacing(2);
    m_prevButton = new QPushButton(bar);
    m_prevButton->setFixedSize(25, 25);
    m_prevButton->setStyleSheet(QLatin1String(kArrowButtonStyle));
    m_prevButton->setIcon(QIcon(QStringLiteral(":/icon/svg/left.svg")));
    connect(m_prevButton, &QPushButton::clicked, this, &SubControlPage::onPrePageBtnClicked);
    m_barLayout->addWidget(m_prevButton);
    if (m_pageButtons.isEmpty()) {
        for (int n = 1; n <= m_pageCount; ++n) {
            m_pageButtons.append(addPageButton(n));
        }
    }
    m_nextButton = new QPushButton(bar);
    m_nextButton->setFixedSize(25, 25);
    m_nextButton->setStyleSheet(QLatin1String(kArrowButtonStyle));
    m_nextButton->setIcon(QIcon(QStringLiteral(":/icon/svg/right.svg")));
    connect(m_nextButton, &QPushButton::clicked, this, &SubControlPage::onNextPageBtnClicked);
    m_barLayout->addWidget(m_nextButton);
    m_barLayout->addStretch();
    layout->addWidget(bar);
    // The arrows' tips also name them for assistive technology (AccessibleNames).
    LanguageFollower::follow(bar, [this] {
        m_prevButton->setToolTip(tr("Previous page"));
        m_nextButton->setToolTip(tr("Next page"));
    });

    if (!m_pageButtons.isEmpty()) {
        emit m_pageButtons.first()->clicked(false);
    } else {
        // A group of one: no page to select, nothing to show.
        m_currentPage = 0;
        onUpdatePageBtn();
    }
}

// Needs m_barLayout, whose parent widget becomes the button's parent. The button's text is also
// its data: onUpdatePageBtn reads the page number back from it, so it must stay a plain number.
QPushButton* SubControlPage::addPageButton(int number)
{
    auto* button = new QPushButton(QString::number(number), m_barLayout->parentWidget());
    button->setFixedSize(25, 25);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QLatin1String(kPageButtonStyle));
    connect(button, &QPushButton::clicked, this, &SubControlPage::onUpdatePageBtn);
    m_barLayout->addWidget(button);
    return button;
}

void SubControlPage::onUpdatePageBtn()
{
    // sender() is the number button even when an arrow or removeTile emitted its signal, because
    // the innermost signal counts.
    if (auto* button = qobject_cast<QPushButton*>(sender())) {
        selectPage(button->text().toInt());
    }
    // The arrows are never disabled as widgets; they only look so, and their slots check the same
    // limits again.
    const bool first = m_currentPage <= 1;
    const bool last = m_currentPage >= m_pageCount;
    m_prevButton->setIcon(QIcon(first ? QStringLiteral(":/icon/svg/left_disabled.svg")
                                      : QStringLiteral(":/icon/svg/left.svg")));
    m_prevButton->setCursor(first ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    m_nextButton->setIcon(QIcon(last ? QStringLiteral(":/icon/svg/right_disabled.svg")
                                     : QStringLiteral(":/icon/svg/right.svg")));
    m_nextButton->setCursor(last ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
    refreshPage();
}

// Changes the button looks and m_currentPage only; the caller refreshes the grid. Pages count from
// 1 and buttons from 0, so page 3 is button 2. A number without a button changes nothing.
void SubControlPage::selectPage(int page)
{
    if (page < 1 || page > m_pageButtons.size()) {
        return;
    }
    // The old page may be 0, after removeTile took its button away, and then there is no look to
    // undo.
    if (m_currentPage >= 1 && m_currentPage <= m_pageButtons.size()) {
        QPushButton* previous = m_pageButtons.at(m_currentPage - 1);
        previous->setCursor(Qt::PointingHandCursor);
        previous->setStyleSheet(QLatin1String(kPageButtonStyle));
    }
    QPushButton* current = m_pageButtons.at(page - 1);
    current->setCursor(Qt::ForbiddenCursor);
    current->setStyleSheet(QLatin1String(kCurrentPageButtonStyle));
    m_currentPage = page;
}

void SubControlPage::onPrePageBtnClicked()
{
    if (m_currentPage <= 1) {
        return;
    }
    // Minus 2 because the list starts at 0: from page 3 this is index 1, the button "2".
    emit m_pageButtons.at(m_currentPage - 2)->clicked(false);
}

void SubControlPage::onNextPageBtnClicked()
{
    if (m_currentPage >= m_pageCount) {
        return;
    }
    // The current page number is already the index of the next button: from page 1, index 1 is the
    // button "2". This relies on m_pageCount matching the number of buttons.
    emit m_pageButtons.at(m_currentPage)->clicked(false);
}

void SubControlPage::refreshPage()
{
    if (m_tiles.isEmpty() || !m_content) {
        return;
    }
    if (QLayout* old = m_content->layout()) {
        for (int row = 0; row < old->count(); ++row) {
            QLayout* rowLayout = old->itemAt(row)->layout();
            for (int i = 0; rowLayout && i < rowLayout->count(); ++i) {
                if (QWidget* widget = rowLayout->itemAt(i)->widget()) {
                    widget->hide();
                }
            }
        }
        delete old;
    }
    auto* rows = new QVBoxLayout;
    rows->setSpacing(22);
    rows->setContentsMargins(15, 24, 15, 24);
    const int start = (m_currentPage - 1) * kTilesPerPage;
    QHBoxLayout* row = nullptr;
    for (int i = start; i < start + kTilesPerPage && i < m_tiles.size(); ++i) {
        if ((i - start) % kColumns == 0) {
            row = new QHBoxLayout;
            row->setSpacing(20);
            row->setContentsMargins(0, 0, 0, 0);
            rows->addLayout(row);
        }
        if (SubController* tile = m_tiles.at(i)) {
            row->addWidget(tile);
            tile->show();
        }
    }
    if (row) {
        row->addStretch();
    }
    rows->addStretch();
    m_content->setLayout(rows);
    rows->activate();
    showTotal();
}

void SubControlPage::showTotal()
{
    m_totalLabel->setText(tr("Total %1").arg(m_tiles.size() + 1));
    applyPauses();
    schedulePauses();
}

void SubControlPage::schedulePauses()
{
    if (m_pauseTimer) {
        m_pauseTimer->start();
    }
}

void SubControlPage::applyPauses()
{
    if (!m_scrollArea) {
        return;
    }
    const int start = (m_currentPage - 1) * kTilesPerPage;
    const QRect view(QPoint(0, m_scrollArea->verticalScrollBar()->value()), m_scrollArea->viewport()->size());
    for (int i = 0; i < m_tiles.size(); ++i) {
        SubController* tile = m_tiles.at(i);
        if (!tile) {
            continue;
        }
        const bool onPage = i >= start && i < start + kTilesPerPage && m_content->isAncestorOf(tile);
        tile->setPaused(!onPage ||
                        !view.intersects(QRect(tile->mapTo(m_content, QPoint(0, 0)), tile->size())));
    }
}

void SubControlPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_pageSize) {
        m_pageSize->setItemText(0, tr("50/page"));
        showTotal();
    }
    QWidget::changeEvent(event);
}

QList<SubController*> SubControlPage::visibleTiles() const
{
    QList<SubController*> tiles;
    for (const QPointer<SubController>& tile : m_tiles) {
        // isVisibleTo asks about the tile relative to the grid, so the answer does not depend on
        // the window being on screen.
        if (tile && tile->isVisibleTo(m_content)) {
            tiles.append(tile);
        }
    }
    return tiles;
}

void SubControlPage::resizeEvent(QResizeEvent* event)
{
    emit sigResizeSubContoller(QSize(int((width() - 90) * 0.25), int((height() - 70) * 0.5)));
    QWidget::resizeEvent(event);
    schedulePauses();
}

// Works only inside a slot that a tile's signal invoked; a direct call yields null and the slots
// then do nothing.
SubController* SubControlPage::senderTile() const
{
    return qobject_cast<SubController*>(sender());
}

SubController* SubControlPage::findController(const QString& serviceId) const
{
    for (const QPointer<SubController>& tile : m_tiles) {
        if (tile && tile->serviceId() == serviceId) {
            return tile;
        }
    }
    return nullptr;
}

SubController* SubControlPage::controllerAt(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index).data() : nullptr;
}

void SubControlPage::reconnectController(const QString& serviceId)
{
    // Goes on after a match, so tiles sharing a service id are all restarted.
    for (const QPointer<SubController>& tile : qAsConst(m_tiles)) {
        if (tile && tile->serviceId() == serviceId) {
            tile->restartStream();
        }
    }
}

void SubControlPage::onSetAsMainController()
{
    if (SubController* tile = senderTile()) {
        emit setAsMainController(tile);
    }
}

void SubControlPage::onOpenSingleController()
{
    if (SubController* tile = senderTile()) {
        emit openSingleController(tile->serviceId(), tile->aliasName());
    }
}

void SubControlPage::onRestartController()
{
    SubController* tile = senderTile();
    if (!tile) {
        return;
    }
    if (!m_http) {
        m_http = new HttpHelper(this);
    }
    const QJsonObject body{{QStringLiteral("action_type"), QStringLiteral("reboot")},
                           {QStringLiteral("service_id"), tile->serviceId()}};
    m_http->post(
        HttpHelper::baseUrl() + QStringLiteral("/apiv1/device/actionDevice"),
        QString::fromUtf8(QJsonDocument(body).toJson()),
        [](const ResponseData& response) {
            if (response.code == 200) {
                qCInfo(lcGroup) << "restart controller success!";
            } else {
                qCWarning(lcGroup).noquote()
                    << QStringLiteral("restart controller failed, error msg ---> ") + response.msg;
            }
        },
        [](const QString& error) {
            qCWarning(lcGroup).noquote()
                << QStringLiteral("restart controller failed, error msg ---> ") + error;
        });
}

// A silent removal skips both the question and the check on the number of tiles.
void SubControlPage::onRemoveController(bool slient)
{
    SubController* tile = senderTile();
    if (!tile) {
        return;
    }
    // exec() runs a nested event loop in which tile and page can be destroyed; the raw pointers
    // are used again only after both guards have been checked.
    QPointer<SubController> guard(tile);
    QPointer<SubControlPage> self(this);
    if (!slient) {
        auto* dialog = new RemoveDeviceDialog(parentWidget());
        // The window (and this page with it) may have closed while the question was open.
        if (dialog->exec() != QDialog::Accepted || !self || !guard) {
            return;
        }
        // Counted after the dialog, since other tiles may have gone meanwhile. With two tiles one
        // may go; the last one is kept.
        if (m_tiles.size() < 2) {
            (new KaToast(parentWidget()))
                ->showMessage(tr("Group control need to be more than 2 devices"), kToastSeconds);
            return;
        }
    }
    removeTile(tile);
}

void SubControlPage::removeTile(SubController* tile)
{
    // A tile no longer in the list gives -1, so it is not announced or dropped twice.
    const int index = m_tiles.indexOf(tile);
    if (index >= 0) {
        tile->hide();
        m_tiles.removeAt(index);
        // Receivers already see the shortened list, while the tile is still there to supply its
        // service id.
        emit removeController(tile->serviceId());
        m_worker->dropController(tile);
    }
    const int pages = pagesFor(m_tiles.size());
    // One tile less can cost at most one page, so taking one button is enough: going from 50 tiles
    // to 49 drops page 2.
    if (pages < m_pageCount) {
        QPushButton* last = m_pageButtons.takeLast();
        last->hide();
        m_barLayout->removeWidget(last);
        last->deleteLater();
        if (m_currentPage > pages) {
            // The current page's button is gone; the new last page takes the current-page look.
            m_currentPage = 0;
        }
        m_pageCount = pages;
        if (pages > 0) {
            // The slot behind this signal already rebuilds the grid, hence the return.
            emit m_pageButtons.at(pages - 1)->clicked(false);
            return;
        }
        m_currentPage = 0;
    }
    refreshPage();
}

void SubControlPage::enqueue(int type, int code, int keyAction, float percentX, float percentY,
                             const QString& text)
{
    if (!m_worker) {
        return;
    }
    BatchTask task;
    task.type = type;
    task.code = code;
    task.keyAction = keyAction;
    if (type == BatchTask::Touch) {
        task.points = {QPointF(percentX, percentY)};
    }
    task.text = text;
    m_worker->enqueue(task);
}

void SubControlPage::onSubControlTouchEvent(int action, float percentX, float percentY)
{
    // For a touch, code carries the action and the position stays a fraction, so each tile can
    // scale it to its own screen.
    enqueue(BatchTask::Touch, action, BatchTask::FunctionClick, percentX, percentY, QString());
}

void SubControlPage::onMirroredTouch(int action, const QVector<QPointF>& fractions)
{
    if (!m_worker) {
        return;
    }
    BatchTask task;
    task.type = BatchTask::Touch;
    task.code = action;
    // A release lifts the tile's mirrored fingers whatever its point says.
    task.points = fractions.isEmpty() ? QVector<QPointF>{QPointF(-1.0, -1.0)} : fractions;
    m_worker->enqueue(task);
}

void SubControlPage::onFunctionBtnClicked(int keyType)
{
    // Click, press and release of a key differ only in keyAction; -1 fills the position, which a
    // key does not have.
    enqueue(BatchTask::Key, keyType, BatchTask::FunctionClick, -1.0f, -1.0f, QString());
}

void SubControlPage::onKeyPressEvent(int keyType)
{
    enqueue(BatchTask::Key, keyType, BatchTask::KeyPress, -1.0f, -1.0f, QString());
}

void SubControlPage::onKeyReleaseEvent(int keyType)
{
    enqueue(BatchTask::Key, keyType, BatchTask::KeyRelease, -1.0f, -1.0f, QString());
}

void SubControlPage::onInputEvent(QString text)
{
    // Text has neither key code nor position, so these are -1.
    enqueue(BatchTask::Text, -1, BatchTask::FunctionClick, -1.0f, -1.0f, text);
}
