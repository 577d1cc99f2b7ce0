/** A question the shell asks before it acts. */
export interface Confirmation {
  text: string;
  yes: string;
  danger?: boolean;
  onYes: () => void;
}
