#pragma once

#include "widgets/kamaskdialog.h"

// Asks before a controlled device leaves the group: a dark mask over the whole group window with a
// white panel (a KaMaskDialog). Run with exec(); the device is removed only on QDialog::Accepted.
// Deletes itself when closed. GUI thread.
class RemoveDeviceDialog : public KaMaskDialog
{
    Q_OBJECT

public:
    explicit RemoveDeviceDialog(QWidget* parent);
};
