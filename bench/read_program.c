/* The floor for reading a long angle: a process that reads its standard
   input one read(2) per byte, as the calculator must, until it ends. */
#include <unistd.h>

int main(void) {
  char byte;
  while (read(STDIN_FILENO, &byte, 1) == 1) {
  }
  return 0;
}
