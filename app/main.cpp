// The App library's one exported entry; filled in by the start-up code.
