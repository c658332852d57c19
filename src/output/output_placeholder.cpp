// Keeps the output library non-empty while its sources are written.
namespace zan {}
