#pragma once

#include "session/streamcontroller.h"
#include "session/streamingdata.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

class BatchProcessThread;
class HttpHelper;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class SubController;

// The right-hand part of a group window: the controlled tiles, four to a row and 49 to a page, with
// the page bar (total, page size, previous, page numbers, next) at the bottom. Every input mirrored
// from the master enters here and is queued as one BatchTask for the batch worker, which calls every
// tile on its own thread.
//
// GUI thread. Owns the tiles, the worker and its HttpHelper as Qt children; the destructor ends the
// worker before any tile is destroyed.
class SubControlPage : public QWidget
{
    Q_OBJECT

public:
    // A page holds kPageSize - 1 tiles; the total counts the master as well.
    static constexpr int kPageSize = 50;
    static constexpr int kTilesPerPage = kPageSize - 1;
    static constexpr int kColumns = 4;

    explicit SubControlPage(QWidget* parent = nullptr);
    ~SubControlPage() override;

    // For tests: how the tiles created later build their data sources.
    void setDataSourceFactory(StreamController::DataSourceFactory factory) { m_factory = std::move(factory); }
    // Called once, with every member but the master: creates the tiles (each starts streaming), the
    // worker and the page widgets, and shows page 1.
    void setControlledDevices(const QList<StreamingData>& records);
    // The first live tile of `serviceId`, or null.
    SubController* findController(const QString& serviceId) const;
    // The live tile at `index` of the tile list, or null.
    SubController* controllerAt(int index) const;
    // restartStream() on every live tile of `serviceId`.
    void reconnectController(const QString& serviceId);

    int tileCount() const { return m_tiles.size(); }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    QVector<QPushButton*> pageButtons() const { return m_pageButtons; }
    QLabel* totalLabel() const { return m_totalLabel; }
    BatchProcessThread* worker() const { return m_worker; }
    // The tiles on the page shown now, in layout order.
    QList<SubController*> visibleTiles() const;
    // Number of pages for `tiles` tiles.
    static int pagesFor(int tiles);

signals:
    void openSingleController(QString serviceId, QString deviceName);
    void setAsMainController(SubController* controller);
    void removeController(QString serviceId);
    void sigResizeSubContoller(QSize size);

public slots:
    void onPrePageBtnClicked();
    void onNextPageBtnClicked();
    void onSetAsMainController();
    void onRestartController();
    void onRemoveController(bool slient);
    void onOpenSingleController();
    void onSubControlTouchEvent(int action, float percentX, float percentY);
    void onInputEvent(QString text);
    void onFunctionBtnClicked(int keyType);
    void onKeyPressEvent(int keyType);
    void onKeyReleaseEvent(int keyType);
    void onUpdatePageBtn();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    QPushButton* addPageButton(int number);
    void selectPage(int page);
    void refreshPage();
    // Pauses every tile that is not on the current page or lies outside the scroll area's view, and
    // resumes the others; later, once pending layouts have placed the tiles.
    void schedulePauses();
    void applyPauses();
    void removeTile(SubController* tile);
    void enqueue(int type, int code, int keyAction, float percentX, float percentY, const QString& text);
    SubController* senderTile() const;

    int m_currentPage = 1;
    int m_pageCount = 1;
    QHBoxLayout* m_barLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_content = nullptr;
    QTimer* m_pauseTimer = nullptr;
    QLabel* m_totalLabel = nullptr;
    QPushButton* m_prevButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QList<QPointer<SubController>> m_tiles;
    QVector<QPushButton*> m_pageButtons;
    BatchProcessThread* m_worker = nullptr;
    HttpHelper* m_http = nullptr;
    StreamController::DataSourceFactory m_factory;
};
