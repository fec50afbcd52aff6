#include "gui/AppDelegate.h"

#include "gui/style/Styles.h"
#include "gui/widgets/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel *AppDelegate::label(const QString &text, int size, QFont::Weight weight, bool secondary)
{
    auto *result = new PlainLabel; // plain text: labels may carry outside words, never markup
    result->setText(text);
    result->setTextInteractionFlags(Qt::NoTextInteraction);
    styles::styleLabel(result, size, weight, secondary);
    return result;
}

QHBoxLayout *AppDelegate::row()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignVCenter);
    return layout;
}

QPushButton *AppDelegate::button(const QString &title, void (AppDelegate::*action)())
{
    auto *result = new QPushButton(title);
    result->setAutoDefault(false);
    connect(result, &QPushButton::clicked, this, action);
    return result;
}
