// A main window over a temporary working folder holding pelmora.par, with helpers to read a
// map through the open dialog and to press the mouse on the map picture.
#pragma once

#include "box_script_guard.h"
#include "map_fixtures.h"
#include "pelmora/pelmora1.h"
#include "pelmora/pelmora_lecfic.h"
#include "platform/picture_box.h"
#include "temp_folder.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

namespace pelmoratest {

inline std::string designParameters()
{
    std::ifstream in(PELMORA_DESIGN_PAR, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct MainWindow {
    explicit MainWindow(const std::string& parameters = designParameters())
    {
        testsupport::writeFile(folder.file("pelmora.par"), parameters);
        window = std::make_unique<pelmora::PELMORA1>(folder.path());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // A binary map file in the folder, read through "Lit/Plot" with the automatic ranges.
    void readBinary(const BinaryMap& map, const std::string& name = "map.2d")
    {
        testsupport::writeFile(folder.file(name), map.bytes());
        readFile(name);
    }
    void readFile(const std::string& name)
    {
        window->Command13->click();
        pelmora::PELMORA_lecfic* dialog = window->openDialog();
        dialog->Text_dir->setText(QString::fromStdString(folder.path()));
        dialog->Text_file->setText(QString::fromStdString(name));
        dialog->Command_litplot->click();
    }
    // The colour of the picture at the centre of cell (x, y).
    QColor cellColour(int x, int y) const
    {
        QPointF p = window->Picture1->toPixels(x - 0.5, y - 0.5);
        return window->Picture1->image().pixelColor(int(p.x()), int(p.y()));
    }
    // A mouse event on the picture at scale position (x, y).
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, double x, double y)
    {
        platform::PictureBox* p = window->Picture1;
        QPointF at = p->toPixels(x, y) + QPointF(p->borderPixels(), p->borderPixels());
        QMouseEvent e(type, at, p->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(p, &e);
    }
    testsupport::TempFolder folder;
    std::unique_ptr<pelmora::PELMORA1> window;
};

inline std::string text(const QLineEdit* box) { return box->text().toLatin1().toStdString(); }

}  // namespace pelmoratest
