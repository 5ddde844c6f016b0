/* The floor for a whole run: a process that starts and exits doing nothing. */
int main(void) { return 0; }
