#pragma once

#include <QHash>
#include <QImage>
#include <QProxyStyle>

// The platform's style, except that its standard icons are read from their files only when first
// drawn (building a menu bar asks for one, and reading it loads every image-format plugin), and that
// Fusion's push button panel is drawn once per look and then stretched to each button's width.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget = nullptr) const override;

    // Puts the style on the application once; later calls keep it.
    static void install();

    // Whether the style, or the style a proxy draws with, is Fusion: what this program's own
    // drawings are made to match pixel for pixel.
    static bool isFusion(const QStyle *style);

private:
    // Everything a button panel's look depends on.
    struct PanelLook {
        uint state;
        uint features;
        int height;
        qint64 palette;
        Qt::LayoutDirection direction;
        bool operator==(const PanelLook &) const = default;
        friend size_t qHash(const PanelLook &look, size_t seed = 0)
        {
            return qHashMulti(seed, look.state, look.features, look.height, look.palette, int(look.direction));
        }
    };
    static PanelLook panelLook(const QStyleOption *option);

    mutable QHash<PanelLook, QImage> m_narrowPanels;
};
