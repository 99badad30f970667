// The reduction program's small windows: the listing window "View beam characteristics", the
// configuration chooser "Choose a config file" and the count-rate correction window
// "Detector saturation correction parameters".
#pragma once

#include <QDialog>

#include <array>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace reduction {

// What a listing shows.
struct ListingContent {
    std::string title;        // Label1
    std::string fileName;     // Text1
    std::string header;       // Text2
    std::array<std::pair<std::string, std::string>, 10> fields;
    std::string readOut;      // Text5
    std::string heading;      // Text4
    std::string rows;         // Text3
};

class Tovrel5 : public QDialog {
    Q_OBJECT
public:
    explicit Tovrel5(const ListingContent& content, QWidget* parent = nullptr);
    QLabel *Label1, *Label2, *Label3;
    QLineEdit *Text1, *Text4, *Text5;
    QPlainTextEdit *Text2, *Text3;
    platform::FlexGrid* MSFlexGrid1;
};

class Tovrel2 : public QDialog {
    Q_OBJECT
public:
    explicit Tovrel2(const std::array<std::string, 5>& entries, QWidget* parent = nullptr);
    QListWidget* List1;
    QPlainTextEdit* Text1;
    QPushButton* Command1;
    int chosen = 0;   // 1 to 5 after a click on an entry, 0 after "Cancel"
};

class Saturation : public QDialog {
    Q_OBJECT
public:
    Saturation(float coefx, float coefx2, float aux236, QWidget* parent = nullptr);
    QLineEdit *Text1, *Text2, *Text3;
    // The values of the three boxes, stored back on closing.
    std::array<float, 3> values() const;
    // Whether each box holds one number in single precision; the first that does not is named
    // in a box, and the window then stays open with what was typed.
    bool storable();
    void done(int result) override;
};

}  // namespace reduction
