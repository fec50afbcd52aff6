#pragma once

#include <QProxyStyle>

// The platform's style, except that its standard icons are read from their files only when first
// drawn: building a menu bar asks for one, and reading it loads every image-format plugin.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;

    // Puts the style on the application once; later calls keep it.
    static void install();
};
