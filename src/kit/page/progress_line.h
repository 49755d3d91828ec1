#pragma once

#include <QWidget>

#include <optional>

namespace vantel::kit {
class Tween;
}

namespace vantel::cards {

// A thin bar with fully rounded ends: at a value from 0 to 1, or a moving stretch when there is none.
class ProgressLine : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressLine(QWidget *parent = nullptr);
    ~ProgressLine() override;
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }
    bool moving() const;
    QSize sizeHint() const override { return {200, 5}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void sync();
    std::optional<double> m_value;
    kit::Tween *m_run;
};

} // namespace vantel::cards
