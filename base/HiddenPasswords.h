#pragma once

// The password of a connection URL given on the command line ("postgresql://user:secret@host/db",
// also inside an option such as -DB=...) would stay readable in the process list for the whole
// run. The program takes its arguments first and then overwrites each such password in the
// argument vector itself, where the process list reads it.

// The characters of every URL password in the arguments replaced by '*' in place; returns how
// many passwords were hidden.
int HidePasswordsInArgv(int argc, char** argv);
