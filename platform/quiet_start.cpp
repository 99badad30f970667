// Part of every window program (not of a library): a program started without XDG_RUNTIME_DIR
// starts as quietly as with it. Qt then uses a runtime folder of its own and says so on stderr
// at every start; the suite keeps its own fallback for its link sockets, so that notice tells
// the user nothing and is dropped. Every other message goes on as before.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

QtMessageHandler g_previous = nullptr;

void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previous) {
        g_previous(type, context, message);
        return;
    }
    const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

// Installed before main, so before the application object reads its platform.
const bool g_installed = [] {
    g_previous = qInstallMessageHandler(withoutRuntimeFolderNotice);
    return true;
}();

}  // namespace
