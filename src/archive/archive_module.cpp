#include "archive/archive_module.h"

#include "archive/archive.h"
#include "archive/file_commands.h"
#include "archive/resource.h"

namespace {

const CommandTable kCommands[] = {archiveCommands, fileCommands, csvCommands};

const ResetStep kResetSteps[] = {
    // An open CSV file is closed, and deleted when it was fetched from the archives.
    {20, CloseCsvFile},
    // Before any picture of the reset is loaded.
    {30,
     [] {
         if (archiveSettings.enabled && !ArchiveIndexBuilt()) BuildArchiveIndex();
     }},
};

}  // namespace

const Module& ArchiveModule() {
    static const Module module{
        .name = "archive",
        .commands = kCommands,
        .resetSteps = kResetSteps,
    };
    return module;
}
