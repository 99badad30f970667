#include "attenuation/fentorq1.h"

#include "attenuation/attenuation.h"
#include "platform/calculator_window.h"
#include "platform/fonts.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "platform/text_box.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace attenuation {

using platform::bytesOf;
using platform::makeControl;

Fentorq1::Fentorq1(QWidget* parent) : QWidget(parent)
{
    setObjectName("fentorq1");
    setWindowTitle(QString::fromUtf8("Cacul de 1/mu, N, Nb, Nsiga, Nsigs"));
    platform::setFormFont(this, platform::kFormFontPoints, true);
    setFixedSize(platform::twipsToPixels(8925), platform::twipsToPixels(2430));

    struct Row {
        const char* label;
        const char* caption;
        QLineEdit** box;
        const char* name;
        const char* text;
    };
    const Row inputs[] = {
        {"Label1", "sigma a (barns):", &Text1, "Text1", "0.8"},
        {"Label2", "sigma s (barns):", &Text2, "Text2", "1.5"},
        {"Label5", "M (masse en g):", &Text5, "Text5", "24"},
        {"Label4", "densit\xc3\xa9(g/cm3):", &Text4, "Text4", "2"},
        {"Label6", "b (cm-12):", &Text7, "Text7", "0.5"},
    };
    const Row outputs[] = {
        {"Label3", "1/mu (siga) (cm \xc3\xa0 5A):", &Text3, "Text3", "0"},
        {"Label7", "1/mu (siga+s) (cm \xc3\xa0 5A):", &Text6, "Text6", "0"},
        {"Label8", "Nb (10-6A-2):", &Text8, "Text8", "0"},
        {"Label9", "Nsiga (10-6A-1):", &Text9, "Text9", "0"},
        {"Label10", "Nsigs (10-6A-1):", &Text10, "Text10", "0"},
        {"Label11", "N (at/A-3):", &Text11, "Text11", "0"},
    };
    int top = 120;
    for (const Row& r : inputs) {
        makeControl<QLabel>(this, r.label, QString::fromUtf8(r.caption), 120, top + 45, 1815, 285);
        *r.box = makeControl<QLineEdit>(this, r.name, QString::fromUtf8(r.text), 1920, top, 1215, 375);
        top += 450;
    }
    Command1 = makeControl<QPushButton>(this, "Command1", "Calcul", 3240, 120, 1215, 2175);
    top = 120;
    for (const Row& r : outputs) {
        makeControl<QLabel>(this, r.label, QString::fromUtf8(r.caption), 4560, top + 30, 2415, 285);
        *r.box = makeControl<QLineEdit>(this, r.name, QString::fromUtf8(r.text), 7020, top, 1815, 345);
        top += 366;
    }
    connect(Command1, &QPushButton::clicked, this, &Fentorq1::calcul);
}

void Fentorq1::calcul()
{
    const AttenuationInput input{bytesOf(Text1->text()), bytesOf(Text2->text()), bytesOf(Text5->text()),
                                 bytesOf(Text4->text()), bytesOf(Text7->text())};
    if (const std::string refusal = inputRefusal(input); !refusal.empty()) {
        platform::msgBox(refusal, platform::Buttons::OK);
        return;
    }
    const std::optional<AttenuationOutputs> out = computeAttenuation(input);
    if (!out) return;
    auto put = [](QLineEdit* box, const std::string& text) { platform::setBoxText(box, platform::shown(text)); };
    put(Text3, out->Text3);
    put(Text6, out->Text6);
    put(Text11, out->Text11);
    put(Text8, out->Text8);
    put(Text9, out->Text9);
    put(Text10, out->Text10);
}

}  // namespace attenuation
