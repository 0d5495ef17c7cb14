#pragma once
// The pictures of the error dialog, drawn rather than loaded: the framed
// background with the blue band and the word mark, and the exclamation icon.
#include <QWidget>

namespace errors {

// White inside a thin frame, a blue band down the left third carrying the
// suite's word mark in white.
class BandBackground : public QWidget {
    Q_OBJECT
public:
    explicit BandBackground(QWidget *parent = nullptr);
    int bandWidth() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A navy circle with a white exclamation mark.
class ExclamationIcon : public QWidget {
    Q_OBJECT
public:
    explicit ExclamationIcon(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace errors
