#pragma once

#include <QPushButton>

// The service on/off button: a tinted rounded plate and a centred title,
// green while the service runs and red otherwise, enabled or not.
class ServiceButton : public QPushButton {
    Q_OBJECT
public:
    explicit ServiceButton(const QString &title, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
};
