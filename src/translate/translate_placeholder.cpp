// Keeps the translator library non-empty while its sources are written.
namespace zan {}
