// The window activation2 of the activation program: compound, mass and fluence (Enter
// computes), the information text, the reports, the deactivation times and activation levels,
// Help and Print. The tables and the sample workbook are read when the window loads.
#pragma once

#include "activation/activation1.h"
#include "activation/calcul_activation.h"

#include <QWidget>

#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class Workbook;
}

namespace activation {

extern const char* const kInformationText;  // Text9
extern const char* const kHelpText;
inline constexpr const char* kHelpTitle = "Information on various outputs";

class Activation2 : public QWidget {
    Q_OBJECT
public:
    // Reads the activation table, the transport limit list and the sample workbook of
    // `installFolder`; each one that cannot be read is reported, and the window opens all the same.
    explicit Activation2(const std::string& installFolder, QWidget* parent = nullptr);
    ~Activation2() override;

    void calculActivation();
    void showHelp();
    void print();

    // The texts and colours the last calculation left, as bytes.
    const ActivationOutputs& outputs() const { return outputs_; }
    const ActivationTable& table() const { return table_; }
    const TransportList& transportList() const { return transport_; }
    const platform::Workbook* workbook() const { return workbook_.get(); }
    const CalculActivation& calculation() const { return *calcul_; }

private:
    void buildControls();
    void showOutputs();

    ActivationTable table_;
    TransportList transport_;
    std::unique_ptr<platform::Workbook> workbook_;
    std::unique_ptr<CalculActivation> calcul_;
    ActivationOutputs outputs_;

    QLabel *Label1, *Label9, *Label10, *Label11, *Label28, *Label3, *Label5, *Label4, *Label2, *Label7, *Label8,
        *Label6;
    QLineEdit *Text2, *Masse, *Fluence, *Text4, *densgcm3, *Text1, *Text7, *Text3, *Text6;
    QPlainTextEdit *Text8, *Text9, *Text5;
    QPushButton *Command1, *Command3;
    QGroupBox* Frame1;
};

}  // namespace activation
