int runMsgBoxTests(int, char**) { return 0; }
