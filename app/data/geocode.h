// Place search: looks a place name up with the public OpenStreetMap Nominatim search
// service and measures the great-circle distance between two places. Every failure is a
// GeocodeException whose Chinese message the caller shows unchanged.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>

#include "core/errors.h"
#include "data/deadline.h"

struct GeocodeResult {
  double lat = 0.0;  // degrees, north positive
  double lon = 0.0;  // degrees, east positive
};

// Every failure of the search: the text says what the user can do.
using GeocodeException = UserError;

// Asynchronous; yields the best match or fails with a GeocodeException.
QCoro::Task<GeocodeResult> geocodePlace(QString name);

// Asynchronous; the great-circle distance in km between two places, looked up one after
// the other with a pause between them; fails with the first GeocodeException.
QCoro::Task<double> distanceBetweenKm(QString from, QString to);

// The great-circle distance in km between two points given in degrees.
double haversineKm(double lat1, double lon1, double lat2, double lon2);

// Where the search asks and how long it waits in each phase. The production service is
// fixed; tests may point the search at a loopback address (and shorten the limits or
// put them on a clock of their own).
struct GeocodeEndpoint {
  QUrl base;  // scheme, host and port; the path "/search" is appended
  std::chrono::milliseconds connectLimit{8000};  // name resolution and connection
  std::chrono::milliseconds requestLimit{8000};  // sending the request, receiving the head
  std::chrono::milliseconds bodyLimit{8000};     // reading the whole body
  DeadlineFactory deadlines{};  // the clock of the limits and the pause; empty: real timers
};

GeocodeEndpoint geocodeProductionEndpoint();
// Replaces the endpoint for tests; refused (false, nothing changed) unless the base is
// http or https on a literal loopback address.
bool setGeocodeEndpointForTesting(const GeocodeEndpoint& endpoint);
void resetGeocodeEndpoint();
