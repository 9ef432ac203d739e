// The test programs live outside the program directory, where the Jet reader is looked
// for beside the running program: point them at the one just built.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool lecteurJetTrouve = [] {
    if (qEnvironmentVariableIsEmpty("CALVORA_LECTEUR_JET"))
        qputenv("CALVORA_LECTEUR_JET", QByteArray(CALVORA_LECTEUR_JET));
    return true;
}();
} // namespace
