#pragma once

#include "widgets/screenorientation.h"

#include <QJsonObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class KaAuxiliaryKey;
class KaComboBox;
class KaComboBoxEditableItem;
class KaSlider;
class KeyboardMapMgr;
class MenuButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QMimeData;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The side panel of key-mapping mode: adding and reloading schemes, the scheme list with rename,
// share, copy and delete and the final "Not using the scheme", the three add-key buttons, the
// transparency and size sliders, the two in-game check boxes, Reset and Save. It works through the
// window's KeyboardMapMgr and rebuilds the keys from a scheme (through its create signals, which the
// window answers synchronously) when a scheme is selected or applied. GUI thread only.
class KeyboardMapEditor : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardMapEditor(QWidget* parent = nullptr);

    // What a key tool dragged from the panel carries: the AuxiliaryKeyType of the key to make
    // where it is dropped. toolType() gives -1 for anything else.
    static QMimeData* toolMimeData(int type);
    static int toolType(const QMimeData* mime);

    // Binds the manager and wires the panel to it. The scheme list is asked for by whoever shows the
    // panel (the device window does when key editing starts), so a window that never edits sends
    // no scheme request.
    void setKeyboardMapMgr(KeyboardMapMgr* manager);
    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    // Rebuilds the keys from a locally stored scheme (plain key-array text in "config").
    void loadScheme(const QJsonObject& scheme, bool applied);
    void setEditingEnabled(bool enabled);
    // The scheme map that Save sends: sliders, check boxes and orientation (no "config").
    QVariantMap schemeMap() const;

    KaComboBox* schemeBox() const { return m_schemeBox; }
    KaSlider* opacitySlider() const { return m_opacitySlider; }
    KaSlider* sizeSlider() const { return m_sizeSlider; }
    QCheckBox* showButtonsBox() const { return m_showButtonsBox; }
    QCheckBox* showNotesBox() const { return m_showNotesBox; }
    QToolButton* clickButton() const { return m_clickButton; }
    QToolButton* walkingButton() const { return m_walkingButton; }
    QToolButton* crosshairButton() const { return m_crosshairButton; }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* resetButton() const { return m_resetButton; }
    MenuButton* addSchemeButton() const { return m_addSchemeButton; }

signals:
    void sigAuxiliaryClickBtnClicked();
    void sigAuxiliaryCrosshairClicked();
    void sigAuxiliaryWalkingClicked();
    void sigCreateAuxiliaryClickKey();
    void sigCreateAuxiliaryCrosshairKey();
    void sigCreateAuxiliaryWalkingKey();
    void sigOpacityValueChanged(int value);
    void sigSizeValueChanged(int value);
    void sigSaveAndClose();

public slots:
    void onItemEditBtnClicked();
    void onItemShareBtnClicked();
    void onItemCopyBtnClicked();
    void onItemDeleteBtnClicked();
    void onRefreshConfigSuccess();
    void onResetBtnClicked();
    void onSaveBtnClicked();
    // Rebuilds the keys from the service scheme at index (Base64 key array).
    void onComboBoxItemChanged(int index);
    void onItemTextChanged(QString text);
    void onUpdateComboBox();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A language change sets the panel's texts again in the new language.
    void changeEvent(QEvent* event) override;
    // Starts dragging a key tool once the pressed mouse moves over its button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    // text: untranslated (QT_TR_NOOP), shown translated now and after each language change.
    QToolButton* addKeyButton(const QString& icon, const char* text, int type);
    // Gives apply the translation of source (QT_TR_NOOP) now and after each language change.
    void translate(const char* source, const std::function<void(const QString&)>& apply);
    void translateLabel(QLabel* label, const char* source, const QString& suffix = QString());
    void translateButton(QAbstractButton* button, const char* source);
    void addSchemeRow(const QString& name, const QString& id);
    // The map id of the list row whose button sent the signal; empty for the last row.
    QString senderMapId() const;
    KaComboBoxEditableItem* senderRow() const;
    // Creates the key of an object through the create signals; null when the window refused.
    KaAuxiliaryKey* createKey(int type);
    // Rebuilds the keys of a key-array text; toasts once when objects were skipped.
    void buildKeys(const QByteArray& text, bool unreadableConfig, ScreenOrientation schemeOrientation,
                   const QJsonObject& scheme, bool applied, bool fromList);
    void applyCheckBoxes(const QJsonObject& scheme);

    QVector<std::function<void()>> m_retranslations;
    QPoint m_pressAt;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    KaComboBox* m_schemeBox = nullptr;
    MenuButton* m_addSchemeButton = nullptr;
    MenuButton* m_refreshButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QToolButton* m_clickButton = nullptr;
    QToolButton* m_walkingButton = nullptr;
    QToolButton* m_crosshairButton = nullptr;
    KaSlider* m_opacitySlider = nullptr;
    KaSlider* m_sizeSlider = nullptr;
    QCheckBox* m_showButtonsBox = nullptr;
    QCheckBox* m_showNotesBox = nullptr;
    QPointer<KeyboardMapMgr> m_manager;
    int m_orientation = Portrait;
};
