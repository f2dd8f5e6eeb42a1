/* Code of the fixture module whose version resource the tests read. */
int kvVersionFixtureMarker(void) { return 1; }
