#pragma once
// The shell's services on top of the program's assembly (manager/ProgramAssembly.h), installed in
// one place: the dialogs that blocks show through their hooks. The view calls it once after
// assembling the program; tests that drive the shell without a window call it too.
//
// A new shell service that fills a hook below the shell is installed here, one line each.
void InstallShellServices();
