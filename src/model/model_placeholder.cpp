// Keeps the library non-empty while its sources are written.
namespace zan {}
