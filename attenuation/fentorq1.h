// The window fentorq1 of the attenuation calculator: five inputs, "Calcul", six outputs.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace attenuation {

class Fentorq1 : public QWidget {
    Q_OBJECT
public:
    explicit Fentorq1(QWidget* parent = nullptr);
    void calcul();

private:
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11;
    QPushButton* Command1;
};

}  // namespace attenuation
