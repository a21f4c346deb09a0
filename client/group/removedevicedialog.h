#pragma once

#include <QDialog>

// Asks before a controlled device leaves the group: a dark mask over the whole group window with a
// white panel. Run with exec(); the device is removed only on QDialog::Accepted. Deletes itself
// when closed. GUI thread.
class RemoveDeviceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RemoveDeviceDialog(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
