#pragma once

#include "widgets/screenorientation.h"

#include <QIcon>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

class KaAuxiliaryKeyEditor;
class KeyPlay;
class KeyboardMapMgr;
class QLabel;
class QPushButton;
class QSvgRenderer;

// A mapped key: a small widget over the device's video (a child of the video view) that turns a PC
// key into a touch at its place. While the manager records (editing) it can be dragged, bound by
// pressing a key, given a note and deleted; in play it watches the device window's key events (the
// window installs it as an event filter on itself) and hands them to its play object (KeyPlay and
// its kinds), which holds the rules of the key in play; their touch actions come out as
// sigAuxiliaryKeyAction, after which the view collects every pressed key's touchPoint.
//
// Its place is kept as a relative centre (relX, relY): fractions of the device's portrait width and
// height, so it survives window resizes and rotations. The note bubble is a sibling widget (a child
// of the key's parent) that the key deletes with itself. GUI thread only.
class KaAuxiliaryKey : public QWidget
{
    Q_OBJECT

public:
    // Pixel sizes of the face (the square key is size + 10).
    static constexpr int kMinKeySize = 20;

    // `play` (a Qt child from then on) holds the key's rules in play; a click key's when null.
    KaAuxiliaryKey(QWidget* parent, KeyboardMapMgr* manager, int type, KeyPlay* play = nullptr);
    ~KaAuxiliaryKey() override;

    // The device-pixel point of this key's finger for a stream of `size`, or (-1, -1) when up.
    QPointF touchPoint(const QSize& size) const;
    bool isPressed() const;
    KeyPlay* play() const { return m_play; }
    virtual int keyType() const { return m_type; }
    virtual bool hasKey() const;
    virtual bool isRecording() const;
    virtual void setAlpha(int alpha);
    virtual void setKeySize(int size);
    // The bound key's name ("J", "Space", "Pad RT"). The plate shows it whole in the largest type
    // that fits the key, down to kMinLabelPixels, else a short form ("Spc"); the full name stays
    // the key's accessible name.
    virtual QString keyText() const;
    virtual void setKeyText(const QString& text);
    static constexpr int kMinLabelPixels = 8;
    // Places the key from a design-frame top-left corner (see SchemeFormat).
    virtual void setDesignPosition(int x, int y);
    // The top-left corner in the design frame of the key's orientation (what a scheme stores); the
    // same as pos() while the view has the design size.
    QPoint designPosition() const;
    // Moves the widget to its relative centre in the parent's current size.
    virtual void relayout();
    virtual int orientation() const { return m_orientation; }
    virtual void setApplied(bool applied);
    virtual QString note() const { return m_note; }
    virtual void setNote(const QString& text);
    virtual void syncEditor();
    // Lifts whatever this key holds down (one release when pressed) and ends its continuous input.
    // Used when the device window can no longer see the keyboard (focus loss, editing, standby).
    void releaseInput();
    // Whether the key plays (its manager's isMappingActive()): a key that does not is hidden with
    // its note and lets every key event through. Called by the manager.
    void setPlaying(bool playing);
    // The style sheet of a key's label at an opacity (0-100; 0 hides the text) and text size.
    static QString labelStyle(int alpha, int pixelSize);

    int alpha() const { return m_alpha; }
    bool isApplied() const { return m_applied; }
    double relX() const { return m_relX; }
    double relY() const { return m_relY; }
    QWidget* noteWidget() const { return m_noteWidget; }
    KaAuxiliaryKeyEditor* keyEditor() const { return m_keyEditor; }
    // The name a key event's key is bound and compared by ("Q", "Space", "F1").
    static QString keyName(int qtKey);
    // The icon of a resource file, read once per process and shared by every key: reading an icon
    // (its type guessed, its SVG parsed) is most of what making a key costs. GUI thread.
    static QIcon sharedIcon(const QString& path);

public slots:
    virtual void onSizeChanged(int size);
    virtual void onAlphaChannelChanged(int alpha);
    virtual void onScreenRotation(ScreenOrientation screenOrientation);
    virtual void onRecordingStatusChanged(bool isRecording);
    virtual void onComboBoxUpdate(bool isUpdate);
    virtual void onNoteBtnClicked();

signals:
    // Touch action of this key: 0 down, 1 up, 2 move.
    void sigAuxiliaryKeyAction(int action);
    void sigDeleteBtnCicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // Opacity of the face now, 0..1.
    double faceOpacity() const;
    // Label colour alpha in percent under the visibility rules.
    int visibleAlpha(int alpha) const;
    void recordPosition(const QPoint& topLeft);
    void placeNote();
    void placeEditor();
    void applyNoteRule();
    // Hands the binding, the place and the orientation to the play object.
    void syncPlay();
    // Shows m_keyName on the plate in the type size that fits (see keyText).
    void showKeyName();
    KeyboardMapMgr* manager() const { return m_manager; }

    bool m_comboBoxUpdating = false;
    KeyPlay* m_play = nullptr; // Qt child
    bool m_applied = false;
    bool m_playing = true;
    int m_alpha = 0;
    int m_type = 0;
    QLabel* m_keyLabel = nullptr;
    QString m_keyName;
    // What the plate shows for m_keyName in the room it was fitted to (see showKeyName).
    struct Caption
    {
        QString name;
        QSize room;
        QString text;
        int pixelSize = 0;
    } m_caption;
    QSvgRenderer* m_background = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_editButton = nullptr;
    KaAuxiliaryKeyEditor* m_keyEditor = nullptr;
    KeyboardMapMgr* m_manager = nullptr;
    QWidget* m_noteWidget = nullptr;
    QLabel* m_noteLabel = nullptr;
    QPoint m_lastGlobalPos;
    double m_relX = 0.0;
    double m_relY = 0.0;
    QString m_note;
    int m_orientation = Portrait;
};
