#pragma once

#include <QMainWindow>

namespace pelmar {

// The application's one window ("main").
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    static constexpr QSize defaultSize{1040, 760};
};

} // namespace pelmar
