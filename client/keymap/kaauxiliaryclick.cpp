/*
 * Builds a Click key that keeps the base's default play and has its own face.
 */
#include "keymap/kaauxiliaryclick.h"

#include "keymap/auxiliarykeytype.h"

#include <QSvgRenderer>

KaAuxiliaryClick::KaAuxiliaryClick(QWidget* parent, KeyboardMapMgr* manager)
    : KaAuxiliaryKey(parent, manager, Click)
{
    m_background = new QSvgRenderer(QStringLiteral(":/icon/svg/auxiliary_click.svg"), this);
}
