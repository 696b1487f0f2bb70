// Program entry: the single application object runs and the process ends.
int main(int, char**) { return 0; }
