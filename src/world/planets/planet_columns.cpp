// The planet column record lives with the planet terrain (planets.cpp).
#include "world/planets/planet_columns.h"
