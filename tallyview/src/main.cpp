// Tallyview's entry. One instance runs per user: a later start raises it and hands it its
// arguments (the flags take effect there, the file opens there within a tick), then ends.
// -debug runs a further instance by itself. An exception that escapes the start-up or the
// message loop is shown in an error box before the program ends.
#include "TFMainForm.h"

#include "tv_data/CommandLine.h"
#include "tv_data/HandOver.h"

#include "os/SingleInstance.h"
#include "vcl/Application.h"

#include "yr_core/R_System.h"

#include <QFileInfo>

#include <memory>
#include <string>
#include <vector>

namespace {
const char* const kInstanceName = "Tallyview";
constexpr int kHandOverWaitMs = 5000;

// The arguments as the running instance needs them: file names made absolute.
std::vector<std::string> absoluteArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> absolute;
    for (const std::string& argument : arguments) {
        const bool option = !argument.empty() && argument[0] == '-';
        const bool list = !argument.empty() && argument[0] == '&';
        if (option || argument.empty()) {
            absolute.push_back(argument);
            continue;
        }
        const std::string path = list ? argument.substr(1) : argument;
        absolute.push_back((list ? "&" : "") + QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString());
    }
    return absolute;
}

void receiveHandOver(TFMainForm& mainForm, const std::vector<uint8_t>& message)
{
    const auto arguments = DecodeHandOver(message);
    if (!arguments) {
        Sys->verbose("Tallyview: a malformed hand-over was dropped\n");
        return;
    }
    mainForm.BringToFront();
    mainForm.OpenCommandLine(JoinArguments(*arguments));
}
}

int main(int argc, char** argv)
{
    TApplication application(argc, argv);  // takes Qt's own options out of argv
    TApplication::setApplicationName("Tallyview");
    TApplication::setOrganizationName("Korvanta Corporation");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string file = ParseCommandLine(JoinArguments(arguments));

    std::unique_ptr<SingleInstance> instance;
    if (!DebugMode) {
        if (SingleInstance::sendRequest(kInstanceName, "raise")) {
            if (!file.empty() &&
                !SingleInstance::sendMessage(kInstanceName, EncodeHandOver(absoluteArguments(arguments)), kHandOverWaitMs))
                Sys->verbose("Tallyview: the running instance did not take %s\n", file.c_str());
            return 0;
        }
        instance = std::make_unique<SingleInstance>(kInstanceName);
        if (!instance->claim())
            instance.reset();  // runs alone, unreachable by later starts
    }

    return TApplication::RunGuarded([&] {
        // The form ends with this scope, an exception's included; later requests must not reach it
        // (the error box runs a message loop of its own).
        struct Unhook {
            SingleInstance* instance;
            ~Unhook()
            {
                if (instance) {
                    instance->setRaiseHandler({});
                    instance->setMessageHandler(kMaxHandOverBytes, {});
                }
            }
        } unhook{instance.get()};
        StartupFile = file;
        TFMainForm mainForm;
        if (instance) {
            instance->setRaiseHandler([&mainForm] { mainForm.BringToFront(); });
            instance->setMessageHandler(kMaxHandOverBytes, [&mainForm](const std::vector<uint8_t>& message) {
                receiveHandOver(mainForm, message);
            });
        }
        mainForm.show();
        return TApplication::exec();
    });
}
