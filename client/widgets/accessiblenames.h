#pragma once

#include <QObject>

class QWidget;

// Names the native windows' controls for assistive technology. A button, line edit, combo box,
// slider or spin box gets its tool tip as its accessible description, and as its name unless
// something else names it (a button's own text, a field's placeholder, which then becomes the
// name); a name or description set by the code stays as it is. The texts follow every change of
// the tool tip, so a retranslated window is read in the new language.
//
// One instance, installed on the application by install(); it watches widgets as they are
// polished and as their tool tips change. GUI thread only.
class AccessibleNames : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the running application once; later calls do nothing.
    static void install();

    // Applies the rule above to `widget` now (used by the filter and by tests).
    static void describe(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
