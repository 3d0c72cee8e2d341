// The desktop's own style, with the icons Qt would read from image files
// drawn instead.
#pragma once

#include <QProxyStyle>

namespace qtview {

// The menu bar asks its style for the icon of its overflow button as it is
// made; the common styles read it from a file by asking every image plugin
// whether it can, which loads them all and their libraries, for a button
// that a window as wide as its menus never shows. This style draws that
// icon and leaves all else to the desktop's style.
class ViewStyle : public QProxyStyle {
  public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace qtview
