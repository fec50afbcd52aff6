#include "gui/style/AppStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace {

// An icon that asks its maker for the real one the first time anything needs its pictures.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return icon().pixmap(size, mode, state); }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }
    // Asked when a control is built: answering it must not read the file.
    bool isNull() override { return m_loaded ? m_icon.isNull() : false; }

private:
    const QIcon &icon()
    {
        if (!m_loaded) {
            m_icon = m_make();
            m_loaded = true;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
    bool m_loaded = false;
};

// Fusion's button panel is the same in every column but its rounded ends, so a panel this wide
// holds every column a wider one has.
constexpr int panelEnd = 6;
constexpr int narrowPanel = 2 * panelEnd + 1;

bool stretchesPanel(const QStyle *base, const QStyleOption *option, const QPainter *painter)
{
    return AppStyle::isFusion(base) && option->rect.width() > narrowPanel && painter->device()->devicePixelRatio() == 1
        && painter->deviceTransform().type() <= QTransform::TxTranslate;
}

// The narrow panel at the width given: its ends as drawn, its middle column repeated between them.
QImage stretched(const QImage &narrow, int width)
{
    QImage wide(width, narrow.height(), narrow.format());
    for (int y = 0; y < narrow.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(narrow.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(wide.scanLine(y));
        std::copy(from, from + panelEnd, to);
        std::fill(to + panelEnd, to + width - panelEnd, from[panelEnd]);
        std::copy(from + panelEnd + 1, from + narrowPanel, to + width - panelEnd);
    }
    return wide;
}

} // namespace

AppStyle::PanelLook AppStyle::panelLook(const QStyleOption *option)
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    return { uint(option->state), button ? uint(button->features) : 0u, option->rect.height(), option->palette.cacheKey(),
        option->direction };
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element != PE_PanelButtonCommand || !stretchesPanel(baseStyle(), option, painter))
        return QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Drawing the panel at each button's width strokes its rounded outline anew, the costliest
    // part of painting a window of buttons; a narrow one, drawn once, serves them all.
    const PanelLook key = panelLook(option);
    auto found = m_narrowPanels.constFind(key);
    if (found == m_narrowPanels.constEnd()) {
        if (m_narrowPanels.size() >= 64) // looks come and go with palettes and states
            m_narrowPanels.clear();
        QImage narrow(narrowPanel, option->rect.height(), QImage::Format_ARGB32_Premultiplied);
        narrow.fill(Qt::transparent);
        QPainter panelPainter(&narrow);
        // A copy of the option's own type (options are values: none may be deleted as its base).
        const auto drawNarrow = [&](auto copy) {
            copy.rect = narrow.rect();
            QProxyStyle::drawPrimitive(element, &copy, &panelPainter, widget);
        };
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            drawNarrow(*button);
        else
            drawNarrow(*option);
        panelPainter.end();
        found = m_narrowPanels.insert(key, narrow);
    }
    painter->drawImage(option->rect.topLeft(), stretched(*found, option->rect.width()));
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (option) // an option lives only for this call
        return QProxyStyle::standardIcon(icon, option, widget);
    return QIcon(new DeferredIconEngine(
        [style = QPointer<QStyle>(baseStyle()), icon, widget = QPointer<QWidget>(const_cast<QWidget *>(widget))] {
            return style ? style->standardIcon(icon, nullptr, widget) : QIcon();
        }));
}

bool AppStyle::isFusion(const QStyle *style)
{
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style && style->name() == QLatin1String("fusion");
}

void AppStyle::install()
{
    // Not by asking the application for its style, which would build the platform's style first.
    static bool installed = false;
    if (!installed)
        QApplication::setStyle(new AppStyle);
    installed = true;
}
