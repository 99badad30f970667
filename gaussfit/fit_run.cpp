// The fit request's round trip through the Gaussian fit library.
#include "gaussfit/fit_run.h"

#include "gaussfit/latin1_text.h"

#include "common/file_io.h"
#include "common/file_note.h"
#include "common/same_file.h"
#include "platform/paths.h"
#include "platform/trim.h"

namespace gaussfit {

ReportEnd reportEnd(const std::string& workingFolder)
{
    std::string report;
    common::FileFailure failure;
    if (!common::readWholeFile(platform::joinPath(workingFolder, kReportFileName), report, failure))
        return {{},
                latin1("Le rapport du fit ") + kReportFileName +
                    common::fileNote(kReportFileName, failure.code, workingFolder) +
                    latin1(" n'a pas pu être écrit : le fit est arrêté, sans courbe ni changement de ") +
                    kRequestFileName + "."};
    std::vector<std::string> lines = common::splitLines(report);
    if (lines.empty() || !lines.back().starts_with(" ARRET : ")) return {};
    return {lines.back(), {}};
}

std::string unreadRequestMessage(const std::string& path, const ReadBack& read, bool missing)
{
    if (missing) return latin1("Le fichier des paramètres ") + path + latin1(" est introuvable : valeurs par défaut.");
    if (read.damagedCount)
        return latin1("Le fichier des paramètres ") + path + latin1(" est endommagé : l'élément ") +
               std::to_string(read.item) + latin1(" (nombre de gaussiennes) vaut « ") + quotedInMessage(*read.damagedCount) +
               latin1(" » au lieu d'un nombre entier de 0 à ") + std::to_string(kMaxGaussians) +
               latin1(" ; le fichier n'est pas lu.");
    return latin1("Le fichier des paramètres ") + path + latin1(" est incomplet : lecture arrêtée à l'élément ") +
           std::to_string(read.item) + ".";
}

std::string resultOverDataRefusal(const RequestValues& values, const std::string& workingFolder)
{
    const std::string data = platform::trimBlanks(values.dataFile), result = platform::trimBlanks(values.resultFile);
    if (!common::sameFile(common::pathInFolder(workingFolder, result), common::pathInFolder(workingFolder, data)))
        return {};
    return latin1("Le fit ne peut pas être lancé : « Résultat dans: » nomme le fichier à fitter ") + result +
           latin1(" ; le résultat écraserait les données.");
}

FitRun runFit(RequestValues& values, InitialValues& initial, bool finalValues, const std::string& workingFolder,
              platform::SuiteLibrary& library, const FitHooks& hooks)
{
    FitRun run;
    if (std::string why = countRefusal(values); !why.empty()) {
        run.message = why;
        return run;
    }
    adjustGaussians(values);
    if (std::string why = refusalBeforeFit(values); !why.empty()) {
        run.message = why;
        return run;
    }
    if (std::string why = resultOverDataRefusal(values, workingFolder); !why.empty()) {
        run.message = why;
        return run;
    }
    if (hooks.mayWriteResult && !hooks.mayWriteResult(platform::trimBlanks(values.resultFile))) return run;

    hooks.showBusy(true);
    hooks.processEvents();
    auto finish = [&](std::string message) {
        hooks.processEvents();
        hooks.showBusy(false);
        run.message = std::move(message);
        return run;
    };
    const std::string path = platform::joinPath(workingFolder, kRequestFileName);
    std::string error;
    if (!common::replaceFile(path, requestFileBytes(values), &error))
        return finish(latin1("Le fichier ") + path + latin1(" ne peut pas être écrit : ") + error + ".");
    run.written = true;
    initial = initialValuesOf(values);
    if (!hooks.makeCurrent(workingFolder))
        return finish(latin1("Le dossier de travail ") + workingFolder +
                      latin1(" ne peut pas devenir le dossier courant."));
    hooks.processEvents();
    const std::string notCalled = library.call(kEntryPoint);
    run.libraryCalled = notCalled.empty();
    if (!notCalled.empty()) return finish(latin1("Le fit ne peut pas être lancé :\r\n") + notCalled);
    hooks.processEvents();

    const ReportEnd end = reportEnd(workingFolder);
    if (!end.unwritten.empty()) return finish(end.unwritten);
    if (!end.stopLine.empty())
        return finish(latin1("Le fit s'est arrêté (") + kReportFileName + ") :\r\n" + end.stopLine);
    std::string bytes;
    if (!common::readWholeFile(path, bytes, &error))
        return finish(latin1("Le fichier ") + path + latin1(" ne peut pas être relu : ") + error + ".");
    ReadBack read = readRequestFile(bytes, finalValues, values);
    run.readBack = read.complete;
    if (!read.complete) return finish(unreadRequestMessage(path, read, false));
    return finish({});
}

}  // namespace gaussfit
