export interface ErrorText {
  message: string;
  stack?: string;
}

/** How a thrown or rejected value reads in a report: "Name: message" and the stack for errors, plain text otherwise. */
export function errorText(value: unknown): ErrorText {
  if (value instanceof Error) return { message: `${value.name}: ${value.message}`, stack: value.stack };
  try {
    return { message: String(value) };
  } catch {
    // Objects without a prototype have no text conversion of their own.
    return { message: Object.prototype.toString.call(value) };
  }
}
