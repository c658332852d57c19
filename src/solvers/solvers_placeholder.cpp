// Keeps the solver library non-empty while its sources are written.
namespace zan {}
