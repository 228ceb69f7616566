// Every module attaches its command handlers here, once per process.
#pragma once

void RegisterAllCommands();
