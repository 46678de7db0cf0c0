// The web view's storage can refuse reads and writes (disabled, full); the program then
// simply forgets, it never fails because of it.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    /* ignored */
  }
}
