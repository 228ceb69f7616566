/*
 * Declares the command-name table, whose length is held separately in `kCommandNameCount`.
 */
#pragma once

struct CommandName {
    const char* name;
    bool defineOnly;
};
extern const CommandName kCommandNames[];
extern const int kCommandNameCount;
