// In place of the settings dialog: only its inputs (the room among them) are recorded.
import { probe } from './probes';

export const SettingsDialog = probe('SettingsDialog');
