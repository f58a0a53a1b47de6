using System.Runtime.CompilerServices;

// The tests read the native values behind a few members (such as the u/v bounds).
[assembly: InternalsVisibleTo("Norhaven.Chart.Map.Tests")]
