// Placeholder unit so the shell library exists before its first real unit lands.
namespace shell_placeholder {
int Unused() { return 0; }
}
