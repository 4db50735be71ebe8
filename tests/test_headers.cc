// The source of the precompiled GoogleTest and GoogleMock headers that every test suite uses.
