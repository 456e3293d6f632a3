// Nothing of its own: the target exists to make the window tests' precompiled header.
