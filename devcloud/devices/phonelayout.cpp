/*
 * Places the bars from the UI size of the orientation, then the buttons and the content area from
 * the bars, so that these move along when a bar height changes. App icons and game buttons have
 * fixed positions of their own. toUi() and toPortrait() turn points between the upright device and
 * the UI as it is seen.
 */
#include "devices/phonelayout.h"

namespace {
constexpr int kStatusHeight = 48;
constexpr int kNavHeight = 96;
constexpr int kNavHeightLandscape = 64;
constexpr int kTitleHeight = 104;
constexpr int kIconSize = 150;
} // namespace

QSize PhoneLayout::uiSize(bool landscape)
{
    return landscape ? QSize(kPortraitHeight, kPortraitWidth) : QSize(kPortraitWidth, kPortraitHeight);
}

QRect PhoneLayout::statusBar(bool landscape)
{
    return QRect(0, 0, uiSize(landscape).width(), kStatusHeight);
}

QRect PhoneLayout::navBar(bool landscape)
{
    const QSize size = uiSize(landscape);
    const int height = landscape ? kNavHeightLandscape : kNavHeight;
    return QRect(0, size.height() - height, size.width(), height);
}

// Slots 0, 1 and 2 lie left of, at and right of the middle of the bar. In portrait their centres
// are 160, 360 and 560, so buttons 160 wide leave gaps of 40; in landscape they are 380, 640 and
// 900.
static QRect navButton(bool landscape, int slot)
{
    const QRect bar = PhoneLayout::navBar(landscape);
    const int width = 160;
    const int centre = bar.width() / 2 + (slot - 1) * (landscape ? 260 : 200);
    return QRect(centre - width / 2, bar.top(), width, bar.height());
}

QRect PhoneLayout::navBack(bool landscape)
{
    return navButton(landscape, 0);
}

QRect PhoneLayout::navHome(bool landscape)
{
    return navButton(landscape, 1);
}

QRect PhoneLayout::navMenu(bool landscape)
{
    return navButton(landscape, 2);
}

QRect PhoneLayout::titleBar(bool landscape)
{
    return QRect(0, kStatusHeight, uiSize(landscape).width(), kTitleHeight);
}

QRect PhoneLayout::titleBack(bool landscape)
{
    const QRect bar = titleBar(landscape);
    return QRect(8, bar.top() + 8, bar.height() - 16, bar.height() - 16);
}

QRect PhoneLayout::notesCopy(bool landscape)
{
    const QRect bar = titleBar(landscape);
    constexpr int kWidth = 200;
    return QRect(bar.right() - 16 - kWidth, bar.top() + 16, kWidth, bar.height() - 32);
}

QRect PhoneLayout::content(bool landscape)
{
    const QRect title = titleBar(landscape);
    const QRect nav = navBar(landscape);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 and - 1. In portrait the
    // title bar ends at 151, so the content starts at 152 and is 1184 - 152 = 1032 high.
    return QRect(0, title.bottom() + 1, title.width(), nav.top() - title.bottom() - 1);
}

QRect PhoneLayout::appIcon(bool landscape, int index)
{
    if (landscape) {
        // Dividing by one more than the number of apps leaves room at both ends: the step is 1280
        // / 7 = 182, so the first icon is centred on 182 and starts at 107.
        const int step = kPortraitHeight / (kAppCount + 1);
        return QRect(step * (index + 1) - kIconSize / 2, 300, kIconSize, kIconSize);
    }
    const int column = index % 3;
    const int row = index / 3;
    return QRect(60 + column * 225, 420 + row * 250, kIconSize, kIconSize);
}

PhoneState::App PhoneLayout::appAt(int index)
{
    static const PhoneState::App apps[kAppCount] = {PhoneState::App::Draw,     PhoneState::App::Notes,
                                                    PhoneState::App::Camera,   PhoneState::App::Game,
                                                    PhoneState::App::Settings, PhoneState::App::Files};
    return apps[index];
}

QString PhoneLayout::appName(PhoneState::App app)
{
    switch (app) {
    case PhoneState::App::Home:
        return QStringLiteral("Home");
    case PhoneState::App::Draw:
        return QStringLiteral("Draw");
    case PhoneState::App::Notes:
        return QStringLiteral("Notes");
    case PhoneState::App::Camera:
        return QStringLiteral("Camera");
    case PhoneState::App::Game:
        return QStringLiteral("Game");
    case PhoneState::App::Settings:
        return QStringLiteral("Settings");
    case PhoneState::App::Files:
        return QStringLiteral("Files");
    }
    return {};
}

QRect PhoneLayout::gameExit()
{
    return QRect(16, kStatusHeight + 8, 88, 88);
}

QRect PhoneLayout::gameButton(int index)
{
    // Where a phone game puts its fire and jump buttons: bottom right, under the right thumb.
    return index == 0 ? QRect(1060, 480, 150, 150) : QRect(1100, 300, 120, 120);
}

QString PhoneLayout::gameButtonName(int index)
{
    return index == 0 ? QStringLiteral("FIRE") : QStringLiteral("JUMP");
}

// A quarter turn that must match the rotation in PhoneRenderer::render(): portrait (100, 300)
// becomes UI (300, 620), and toPortrait() gives (100, 300) again.
QPoint PhoneLayout::toUi(const QPoint& portrait, bool landscape)
{
    if (!landscape)
        return portrait;
    return QPoint(portrait.y(), kPortraitWidth - portrait.x());
}

QPoint PhoneLayout::toPortrait(const QPoint& ui, bool landscape)
{
    if (!landscape)
        return ui;
    return QPoint(kPortraitWidth - ui.y(), ui.x());
}
