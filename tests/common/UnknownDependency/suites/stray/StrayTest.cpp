// A test source no list of suites names; never compiled.
